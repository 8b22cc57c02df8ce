#pragma once
#include "CLVSlide.h"

// A video clip slide; nothing creates one yet.
class CLVVideoSlide : public CLVSlide {
public:
    CLVVideoSlide() : CLVSlide(LV_RESOURCE_PICTURE, nullptr) {}
    ~CLVVideoSlide() override = default;
};
