#pragma once

class QWidget;

// Keeps a top-level window, its frame included, within the free part of
// its screen: a size the screen cannot hold (a large scale factor, a small
// screen) is reduced to what it can, down to the window's minimum, and a
// window that reaches past an edge is moved back onto the screen. Called
// as the window is shown.
void fitToScreen(QWidget *window);
