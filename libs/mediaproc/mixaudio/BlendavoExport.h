/*
 * Marks symbols that stay visible outside their shared library, even under hidden default
 * visibility.
 */
#pragma once
#define BLENDAVO_EXPORT __attribute__((visibility("default")))
