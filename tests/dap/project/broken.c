/* The #error directive below stops every compile of this source. */
int main(void)
{
    return 0;
}
#error no board is defined for this build
