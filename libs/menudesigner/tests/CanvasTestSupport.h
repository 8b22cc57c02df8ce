#pragma once
// A designer over a small template library, for the canvas's tests: one
// template of four frames a page and three navigation buttons, and titles
// from a fake disc. The designer's process-wide state is reset for each.
#include "MenuTestSupport.h"
#include "OVMenuWindowView.h"
#include "PallenorControl.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

// Records what the canvas tells the controller about the library list.
class RecordingControl : public PallenorControl {
public:
    using PallenorControl::PallenorControl;
    void setSourceList(int kind) override { calls.push_back("source " + QString::number(kind)); }
    void switchListView(int shown) override { calls.push_back("switch " + QString::number(shown)); }
    void setSelectedNewBtnWithNewItem(const QString& item) override { calls.push_back("item " + item); }
    void setListViewSelectItem(int i) override { calls.push_back("select " + QString::number(i)); }
    std::vector<QString> calls;
};

struct CanvasFixture {
    explicit CanvasFixture(int titles = 4, int frames = 4, int perPage = 4);
    ~CanvasFixture();
    OVMenuWindowView* canvas() const { return control->dvdMenuWindowView(); }
    COVMenuTemplate* page(int i = -1) const { return model->pageAt(i < 0 ? model->currentPage - 1 : i); }
    COVMenuFrame* frame(int i) const { return page()->frameAt(i); }
    // Qt position of a view point, and of a view rectangle's centre.
    QPointF at(double x, double y) const;
    QPointF centre(const COVRectEx& r) const;
    // The canvas painted offscreen, kept as name.png.
    QImage render(const QString& name) const;

    ScopedResources resources;
    FakeVideoInfo info;
    std::shared_ptr<PallenorModel> model;
    std::unique_ptr<RecordingControl> control;
};
