#include "ui/elastic/elasticform1.h"

#include "ui/elastic/elastfrm.h"
#include "ui/shared/designfonts.h"

TElasticForm *CreateElasticForm1(QWidget *form1)
{
    // Designed to open centred; it opens maximized, and this is where it
    // goes when it is restored.
    form1->setProperty(TElasticForm::PositionProperty, QStringLiteral("ScreenCenter"));
    auto *elastic = new TElasticForm(form1);
    elastic->setObjectName(QStringLiteral("ElasticForm1"));
    elastic->setDesignScreenWidth(1032);
    elastic->setDesignScreenHeight(776);
    elastic->setDesignPixelsPerInch(96);
    elastic->setDesignFormWidth(644);
    elastic->setDesignFormHeight(485);
    elastic->setDesignFormClientWidth(636);
    elastic->setDesignFormClientHeight(439);
    elastic->setDesignFormLeft(195);
    elastic->setDesignFormTop(152);
    elastic->setFont(pixelFont(QStringLiteral("System"), 13));
    elastic->setFontWarning(false);
    return elastic;
}
