/*
 * Sets up the LED, then loops without end: toggle it, count the blink, report it by printf and
 * vnt_message, and delay.
 */
#include <stdio.h>
#include "led.h"

#define BLINK_DELAY 3

unsigned int blinks = 0;
int delay_count;
const int max_delay = BLINK_DELAY;

static void delay(void)
{
    delay_count = 0;
    delay_count++;
    delay_count++;
}

int main(void)
{
    /* Must precede the loop, since it zeroes the toggle count. */
    led_init();
    puts("Blinky started");
    while (1) {
        led_toggle();
        blinks++;
        printf("blink %u\n", blinks);
        vnt_message("blink");
        delay();
    }
    return 0;
}
