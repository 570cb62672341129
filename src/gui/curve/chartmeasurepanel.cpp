#include "gui/curve/chartmeasurepanel.h"

#include "core/params/parambackup.h"
#include "core/sampling/csvrecorder.h"
#include "core/sampling/plotvalue.h"
#include "core/sampling/samplestats.h"
#include "gui/curve/chartview.h"
#include "gui/curve/trendchart.h"
#include "gui/elidedlabel.h"
#include "gui/messagelog.h"

#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QToolButton>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>

using namespace QtCharts;

namespace {

// Large enough to read in a report whatever the size of the window.
constexpr QSize exportImageSize(1600, 900);

QLineSeries *lineSeries(const TrendChart *chart)
{
    return qobject_cast<QLineSeries *>(chart->view()->chart()->series().value(0));
}

QDateTimeAxis *timeAxis(const TrendChart *chart)
{
    return qobject_cast<QDateTimeAxis *>(chart->view()->chart()->axes(Qt::Horizontal).value(0));
}

QToolButton *toolButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    return button;
}

// Keeps a widget filling its parent, which has no layout of its own.
class FillParent : public QObject
{
public:
    explicit FillParent(QWidget *filling) : QObject(filling), child(filling)
    {
        child->parentWidget()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            child->resize(static_cast<QResizeEvent *>(event)->size());
        return false;
    }

private:
    QWidget *child;
};

// A label in a layout asks every layout up to the window for a new pass
// whenever its text changes, and the window then repaints whole. The
// statistics change twice a second, so their label only fills a host that the
// row's layout places.
QLabel *labelOutsideLayout(QWidget *row)
{
    auto *label = new QLabel(new QWidget(row));
    new FillParent(label);
    // Opaque, so a new text repaints the label alone and not the panels behind it.
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

ChartMeasurePanel::ChartMeasurePanel(TrendChart *trendChart, const ProductConfig &config,
                                     MessageLog *messageLog, QWidget *mainWindow)
    : QObject(mainWindow), chart(trendChart), product(config), log(messageLog), window(mainWindow),
      row(new QWidget(mainWindow)), statsLabel(labelOutsideLayout(row)),
      imageButton(toolButton(QStringLiteral("btnExportChartImage"), row)),
      samplesButton(toolButton(QStringLiteral("btnExportChartSamples"), row)),
      lastFolder(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
{
    setObjectName(QStringLiteral("chartMeasurePanel"));
    row->setObjectName(QStringLiteral("wdgChartMeasure"));
    statsLabel->setObjectName(QStringLiteral("labChartStats"));
    QWidget *statsHost = statsLabel->parentWidget();
    statsHost->setFixedHeight(statsLabel->fontMetrics().height() + 4);
    statsHost->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    elidedlabel::elideWithToolTip(statsLabel, elidedlabel::Elide::AtGaps);
    connect(imageButton, &QToolButton::clicked, this, &ChartMeasurePanel::exportImage);
    connect(samplesButton, &QToolButton::clicked, this, &ChartMeasurePanel::exportSamples);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(statsHost, 1);
    layout->addWidget(imageButton);
    layout->addWidget(samplesButton);
    nameButtons();
    row->installEventFilter(this);
    connectToChart();
    updateStats();
}

void ChartMeasurePanel::nameButtons()
{
    imageButton->setText(tr("导出图片…"));
    imageButton->setToolTip(tr("把当前曲线图（含标题）保存为 PNG 图片"));
    samplesButton->setText(tr("导出数据…"));
    samplesButton->setToolTip(tr("把图中可见时间范围内的采样点保存为 CSV"));
}

bool ChartMeasurePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == row && event->type() == QEvent::LanguageChange) {
        nameButtons();
        updateStats();
    }
    return QObject::eventFilter(watched, event);
}

// The view moves on every flush while following and on every wheel turn or
// drag; the points change on a flush even when the view stays.
void ChartMeasurePanel::connectToChart()
{
    connect(timeAxis(chart), &QDateTimeAxis::rangeChanged, this, &ChartMeasurePanel::updateStats);
    QLineSeries *series = lineSeries(chart);
    connect(series, &QXYSeries::pointsReplaced, this, &ChartMeasurePanel::updateStats);
    connect(series, &QXYSeries::pointsRemoved, this, &ChartMeasurePanel::updateStats);
    connect(series, &QXYSeries::pointAdded, this, &ChartMeasurePanel::updateStats);
}

QVector<QPointF> ChartMeasurePanel::samplesInView() const
{
    const QDateTimeAxis *axis = timeAxis(chart);
    const double from = double(axis->min().toMSecsSinceEpoch());
    const double to = double(axis->max().toMSecsSinceEpoch());
    QVector<QPointF> inView;
    for (const QPointF &point : lineSeries(chart)->pointsVector()) {
        if (point.x() >= from && point.x() <= to)
            inView.append(point);
    }
    return inView;
}

QString ChartMeasurePanel::valueText(double value) const
{
    const FieldSpec *field = plotFieldSpec(product);
    return QString::number(value, 'f', field ? field->decimals : 3);
}

QString ChartMeasurePanel::unitText() const
{
    const FieldSpec *field = plotFieldSpec(product);
    return field ? field->displayUnit : QString(); // as the chart's titles
}

void ChartMeasurePanel::updateStats()
{
    const QDateTimeAxis *axis = timeAxis(chart);
    const samplestats::Stats stats =
        samplestats::statsInRange(lineSeries(chart)->pointsVector(), double(axis->min().toMSecsSinceEpoch()),
                                  double(axis->max().toMSecsSinceEpoch()));
    if (stats.count == 0) {
        statsLabel->setText(tr("图中没有采样点"));
        return;
    }
    statsLabel->setText(tr("图中 %1 点　最小 %2　最大 %3　平均 %4　标准差 %5　峰峰值 %6 %7")
                            .arg(QString::number(stats.count), valueText(stats.min), valueText(stats.max),
                                 valueText(stats.mean), valueText(stats.standardDeviation),
                                 valueText(stats.peakToPeak), unitText())
                            .trimmed());
}

// File names are the same in every interface language.
QString ChartMeasurePanel::askExportPath(const QString &caption, const QString &filter)
{
    const QString path =
        pathquestion::askExportPath(askPath, window, caption, lastFolder, QStringLiteral("曲线"), filter);
    if (!path.isEmpty())
        lastFolder = QFileInfo(path).absolutePath();
    return path;
}

void ChartMeasurePanel::saveOrReport(const QString &path, const QByteArray &content)
{
    QString error;
    if (!parambackup::writeFile(path, content, &error)) {
        log->reportError(error);
        return;
    }
    log->appendLog(tr("已导出：%1").arg(QDir::toNativeSeparators(path)));
}

void ChartMeasurePanel::exportImage()
{
    const QString path = askExportPath(tr("导出曲线图片"), tr("PNG 图片 (*.png)"));
    if (path.isEmpty())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    chart->renderedImage(exportImageSize).save(&buffer, "PNG");
    saveOrReport(path, png);
}

// Time and value per line; UTF-8 with a byte-order mark so a spreadsheet reads
// the Chinese header right.
void ChartMeasurePanel::exportSamples()
{
    const QString path = askExportPath(tr("导出曲线数据"), tr("CSV 表格 (*.csv)"));
    if (path.isEmpty())
        return;
    // The header is part of the file's format: it stays Chinese in every interface language.
    const QString valueHeader =
        unitText().isEmpty() ? QStringLiteral("数值") : QStringLiteral("数值(%1)").arg(unitText());
    QString text =
        QChar(0xFEFF) + QStringLiteral("时间") + QLatin1Char(',') + valueHeader + QLatin1Char('\n');
    for (const QPointF &point : samplesInView()) {
        text +=
            sampleTimeText(qint64(point.x())) + QLatin1Char(',') + valueText(point.y()) + QLatin1Char('\n');
    }
    saveOrReport(path, text.toUtf8());
}
