/*
 * Declares the LED functions and stops compilation when LED_PIN is undefined.
 */
#ifndef LED_H
#define LED_H

#ifndef LED_PIN
#error "LED_PIN must be defined (C-Define option of the Source group)"
#endif

void led_init(void);
void led_toggle(void);

#endif
