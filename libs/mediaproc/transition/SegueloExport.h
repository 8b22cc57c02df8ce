#pragma once
#define SEGUELO_EXPORT __attribute__((visibility("default")))

// Bundle identifier of the library; its resources live in resources/Seguelo.
#define SEGUELO_BUNDLE_ID "com.vozuvad.Seguelo"
