#pragma once
// The photo edit engine's picture functions. An edited picture is never
// stored: it is made by replaying the enabled orders of a context over the
// unedited picture. Pictures are QImage values; a null QImage means "no
// picture". Geometry is y-up (origin lower left) in picture pixels.
// Every function may run on any thread as long as the context is not
// changed meanwhile.
#include "CMyOVFont.h"
#include "CRetouvoContext.h"
#include "RetouvoTypes.h"

#include <QImage>

class COVBmpEffect;
struct OVBmpEffectInfo;

// Orders' geometry is in pixels of the whole picture at file resolution,
// upright. `scale` is the size of the picture given relative to that whole
// picture (0.25 for one decoded at a quarter): crop rectangles, caption
// positions and point sizes are multiplied by it; turns and flips need none.
// At scale 1 nothing is mapped.
//
// errorIndex: -1 when every enabled order applied, else the first order whose
// step failed (the picture then holds the orders before it); 0 for a null
// source (null result) or a null context (copy of the source).
RETOUVO_EXPORT QImage Retouvo_CreateImageByContext(const QImage& source, const CRetouvoContext* context, int* errorIndex,
                                                   double scale = 1.0);
// The editor's caption preview through the orders from startIndex on.
RETOUVO_EXPORT QImage Retouvo_CreateImageByIndex(const QImage& source, const CRetouvoContext* context,
                                                 int startIndex, int* errorIndex, double scale = 1.0);
// The size of the edited picture for a whole picture of fullSize: turns swap
// the sides, crops set them. Orders that make no picture are skipped.
RETOUVO_EXPORT COVSizeEx Retouvo_ContextOutputSize(const CRetouvoContext* context, COVSizeEx fullSize);
// Maps a rectangle of the picture after order `from` to the picture after
// order `to`. Unchanged when an index is negative or not below the count.
RETOUVO_EXPORT COVRectEx Retouvo_ConvertContextRect(const CRetouvoContext* context, int from, int to, COVRectEx rect);
RETOUVO_EXPORT COVPointEx Retouvo_ConvertContextPoint(const CRetouvoContext* context, int from, int to, COVPointEx point);
// The caption alone on a transparent picture of the rectangle's size.
RETOUVO_EXPORT QImage Retouvo_CreateTextViewImage(CMyOVFont font, COVRectEx rect, const char* text);
// The same with the baseline baselineUp pixels above the picture's bottom.
RETOUVO_EXPORT QImage Retouvo_CreateTextViewImage(CMyOVFont font, COVRectEx rect, const char* text, double baselineUp);
// How far a caption's letters reach below its baseline, in pixels, as captions are drawn.
RETOUVO_EXPORT double Retouvo_TextDescent(const CMyOVFont& font);
// One effect step (byte 0 red). A null effect gives the picture itself.
RETOUVO_EXPORT QImage Retouvo_effectsImage(const QImage& picture, COVBmpEffect* effect);
// Applies effect to a prepared record and returns its output buffer as a
// picture (rows of exactly 4 x width bytes).
RETOUVO_EXPORT QImage Retouvo_effectsImageByEffectInfo(OVBmpEffectInfo* info, COVBmpEffect* effect);

// The single steps. direction 0: +90 (counter-clockwise), 1: -90.
RETOUVO_EXPORT QImage Retouvo_rotateImage(const QImage& picture, int direction);
// A crop larger than the picture keeps its (truncated) size; what lies outside
// the picture stays transparent. Null only when no bitmap can be made.
RETOUVO_EXPORT QImage Retouvo_clipImage(const QImage& picture, COVRectEx rect, double scale = 1.0);
// Whether a crop rectangle is one a picture can have: finite, and either
// under a pixel on a side (no crop) or positive sides a bitmap may take with
// its origin within reach. Refused crops are refused at every decode scale.
RETOUVO_EXPORT bool Retouvo_ClipRectAllowed(COVRectEx rect);
// Whether a caption's rectangle is finite, with every coordinate within reach.
RETOUVO_EXPORT bool Retouvo_CaptionRectAllowed(COVRectEx rect);
RETOUVO_EXPORT QImage Retouvo_flipImage(const QImage& picture, int flipType);
RETOUVO_EXPORT QImage Retouvo_FlipTextImage(const QImage& picture, int flipType);
RETOUVO_EXPORT QImage Retouvo_addText(const QImage& picture, CMyOVFont font, COVRectEx rect, const char* text,
                                      double scale = 1.0);

// The QFont a caption font stands for (family names mapped to installed fonts).
RETOUVO_EXPORT QFont Retouvo_makeQFont(const CMyOVFont& font);
