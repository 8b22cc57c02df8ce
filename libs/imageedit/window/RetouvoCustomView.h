#pragma once
// The photo editor's plain background view: the view kit's skinned panel
// under its own names and starting values (solid, opaque black colours).
// Types: 0 nothing at all, 1 solid, 3 gradient (start colour at the top),
// any other the border only. Setters never repaint. Main thread only.
#include "RetouvoExport.h"

#include <LVView.h>

class RETOUVO_WINDOW_EXPORT RetouvoCustomView : public LVView {
    Q_OBJECT
public:
    explicit RetouvoCustomView(QWidget* parent = nullptr);
    ~RetouvoCustomView() override;

    void setViewType(int type) { setLVViewType(type); }
    int viewType() const { return lvViewType(); }
};
