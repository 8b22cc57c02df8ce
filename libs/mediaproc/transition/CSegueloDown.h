#pragma once
// B wipes in from the top, row by row; neither picture moves.
#include "CSeguelo.h"

class SEGUELO_EXPORT CSegueloDown : public CSeguelo {
public:
    static const char* name(); // its row of the catalogue table

    const char* getTransitionName() const override { return name(); }
    bool excuteTransition(CSegueloParam* param) override;
    CSeguelo* clone() const override { return new CSegueloDown; }
};
