#pragma once

class QWidget;
class TElasticForm;

// The main window's elastic form, "ElasticForm1", with the window's design
// values: designed at 644 by 485 (client 636 by 439, at 195, 152) on a
// screen whose maximized area is 1032 by 776 at 96 pixels per inch, with the
// "System" font of 13 pixels (size 10). Everything else keeps its default,
// so no placement is saved. Call it once the window's controls exist and its
// state is set (it opens maximized); the component is the window's child.
TElasticForm *CreateElasticForm1(QWidget *form1);
