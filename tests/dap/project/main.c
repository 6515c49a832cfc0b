/*
 * Adds 5 to a total twice, then prints total 10.
 */
#include <stdio.h>

unsigned int total = 0;
unsigned int steps = 0;

void add(void)
{
    total += 5;
    steps++;
}

int main(void)
{
    puts("counting");
    add();
    add();
    printf("total %u\n", total);
    return 0;
}
