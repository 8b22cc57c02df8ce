#pragma once
// The small layer that stands in for the old platform's interface concepts.
// Every view and window of the application builds on these rules:
//
// - Views are QWidget (or QAbstractScrollArea) subclasses; drawRect: is paintEvent.
//   A view repaints its whole area and never resizes or rebuilds itself while
//   painting: a view that must relayout asks for it and the request is coalesced.
// - Geometry kept in the old lower-left-origin convention lives in pure functions
//   over COVRectEx/COVPointEx and is flipped once where it meets QPainter
//   (OVUIGeometry.h). Font sizes in points are pixel sizes of the same number.
// - Delegate and data-source protocols are abstract classes. A required member is
//   pure virtual. An optional member has a default body: a void one does nothing,
//   one with a result returns std::nullopt, which the caller reads as "does not
//   respond". Views never own their delegate, data source or target.
// - Target and action: OVAction (OVTargetAction.h). A nil colour is an invalid
//   QColor; setters keep copies and leave the redraw to the caller.
// - Everything here runs on the main thread unless a header says otherwise.
#include "OVClock.h"
#include "OVDragResourceData.h"
#include "OVFilePanel.h"
#include "OVMainThread.h"
#include "OVOpener.h"
#include "OVRecentDocuments.h"
#include "OVSheet.h"
#include "OVTargetAction.h"
#include "OVUIColor.h"
#include "OVUIEvents.h"
#include "OVUIFont.h"
#include "OVUIGeometry.h"
