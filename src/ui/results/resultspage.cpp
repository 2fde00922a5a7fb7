#include "ui/results/resultspage.h"

#include "engine/results/resultsrecord.h"
#include "ui/results/reviewgridmodel.h"
#include "ui/results/reviewgridview.h"
#include "ui/shared/designfonts.h"
#include "ui/shared/designwidgets.h"

#include <QHeaderView>
#include <QItemSelectionModel>

ResultsPage::ResultsPage(QWidget *parent) : QWidget(parent)
{
    QFrame *panel = makePanel(this, QStringLiteral("ReviewPanel"), QRect(4, 4, 622, 349));
    panel->setAccessibleName(tr("Results file"));
    m_grid = new ReviewGridView(panel);
    m_grid->setObjectName(QStringLiteral("ReviewGrid"));
    m_grid->setGeometry(1, 1, 620, 347);

    connect(m_grid, &ReviewGridView::rowDoubleClicked, this, &ResultsPage::recordActivated);
    connect(m_grid, &ReviewGridView::rowMoved, this, &ResultsPage::rowMoved);
    connect(m_grid, &ReviewGridView::contextMenuAt, this, &ResultsPage::recordMenuRequested);
}

void ResultsPage::showDocument(const ResultsDocument *document)
{
    ReviewGridModel *shown = m_model;
    QItemSelectionModel *shownSelection = m_grid->selectionModel();
    m_model = new ReviewGridModel(document, this);
    m_grid->setModel(m_model);
    // The view leaves the ones it had to their owner.
    delete shownSelection;
    delete shown;
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ResultsPage::highlightChanged);

    const QFont gridFont = pointFont(QStringLiteral("MS Sans Serif"), 8);
    m_grid->setFont(gridFont);
    m_grid->horizontalHeader()->setFont(gridFont);
    m_grid->verticalHeader()->setFont(gridFont);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    const auto widths = reviewGridWidths();
    m_grid->verticalHeader()->setFixedWidth(widths[0]);
    for (int column = 1; column <= ResultsFieldCount; ++column)
        m_grid->setColumnWidth(column - 1, widths[size_t(column)]);
}

void ResultsPage::nameInputs()
{
    nameInput(m_grid, tr("Results file records"));
}

QWidget *ResultsPage::firstField() const
{
    return m_grid;
}
