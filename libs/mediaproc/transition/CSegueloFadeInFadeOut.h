#pragma once
// Cross-fade of A into B.
#include "CSeguelo.h"

class SEGUELO_EXPORT CSegueloFadeInFadeOut : public CSeguelo {
public:
    static const char* name(); // its row of the catalogue table

    const char* getTransitionName() const override { return name(); }
    bool excuteTransition(CSegueloParam* param) override;
    CSeguelo* clone() const override { return new CSegueloFadeInFadeOut; }
};
