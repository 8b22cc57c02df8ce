#include "LVAboutControl.h"

LVAboutControl::LVAboutControl(QObject* parent) : QObject(parent) {}

LVAboutControl::~LVAboutControl() = default;
