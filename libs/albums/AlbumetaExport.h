/*
 * Gives the album reader's public symbols default visibility, so other modules can link to them.
 */
#pragma once
#define ALBUMETA_EXPORT __attribute__((visibility("default")))
