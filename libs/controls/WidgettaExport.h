/*
 * Makes marked classes and functions visible outside the library that defines them.
 */
#pragma once
#define WIDGETTA_EXPORT __attribute__((visibility("default")))
