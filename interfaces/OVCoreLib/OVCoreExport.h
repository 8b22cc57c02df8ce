/*
 * Keeps marked classes and functions linkable from outside, even under -fvisibility=hidden.
 */
#pragma once
#define OVCORE_EXPORT __attribute__((visibility("default")))
