#pragma once
// "Left in-Right out": leaves the output frame as it is. Not in the catalogue.
#include "CSeguelo.h"

class SEGUELO_EXPORT CSegueloLeftInRightOut : public CSeguelo {
public:
    static const char* name() { return "Left in-Right out"; }

    const char* getTransitionName() const override { return name(); }
    bool excuteTransition(CSegueloParam* param) override { return param != nullptr; }
    CSeguelo* clone() const override { return new CSegueloLeftInRightOut; }
};
