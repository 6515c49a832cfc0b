/*
 * Keeps the LED's state in memory and counts its toggles.
 */
#include "led.h"

volatile unsigned int led_state = 0;
unsigned int toggles;

void led_init(void)
{
    led_state = 0;
    toggles = 0;
}

void led_toggle(void)
{
    /* Flips bit 0 only: 0, 1, 0 and so on. */
    led_state = led_state ^ 1;
    toggles++;
}
