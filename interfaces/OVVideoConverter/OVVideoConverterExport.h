/*
 * Lets the converter's public classes and functions stay visible outside a library built with
 * hidden symbols.
 */
#pragma once
#define OVVIDEOCONVERTER_EXPORT __attribute__((visibility("default")))
