#pragma once
// Filtrano: the bitmap effects and their catalogue, in one include.
#include "OVBmpEffectCatalogue.h"
#include "OVBmpEffectTypes.h"

#include "COVBmpEffect.h"
#include "COVLutEffect.h"

#include "COV3DGridEffect.h"
#include "COVBrightnessEffect.h"
#include "COVColortoneEffect.h"
#include "COVContrastEffect.h"
#include "COVEmbossEffect.h"
#include "COVFlipHorizontalEffect.h"
#include "COVFlipVerticalEffect.h"
#include "COVGammaEffect.h"
#include "COVGrayEffect.h"
#include "COVHalftonemEffect.h"
#include "COVInvertEffect.h"
#include "COVPosterizeEffect.h"
#include "COVSolarizeEffect.h"
#include "COVThresholdEffect.h"
#include "COVVideoEffect.h"
