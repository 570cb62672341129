#pragma once

#include "curve/csvrecorder.h"

#include <QList>
#include <QObject>
#include <functional>

class MessageLog;
class ModbusRtu;
class ProductConfig;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class SerialPort;
class TrendChart;
struct FieldSpec;

// The form widgets sampling reads and writes.
struct SamplerWidgets
{
    QPushButton *btnCurveStart;
    QSpinBox *spnInterval;
    QLabel *labDistance;
    QCheckBox *chkShowPollFrames;
    QSpinBox *spnSlaveAddr;
    QLabel *labParamHint;
};

// The live curve's sampling loop: one read of the plot field per interval
// through its own Modbus master, at most one request outstanding, each answer
// shown as the live value, handed to the trend chart and recorded to CSV.
// Sampling runs exactly while pollTimer is active. A batch parameter write
// pauses it, waits for the last poll and resumes it afterwards.
class Sampler : public QObject
{
    Q_OBJECT
public:
    static constexpr int pollTimeoutMs = 500;
    // A batch write waits at most this long for the last poll; longer than
    // the poll timeout, so normally the answer or the timeout comes first.
    static constexpr int writeStartGuardMs = 700;

    // csvDir receives the CSV recordings; writeBusy answers whether a
    // parameter write is under way (no start then).
    Sampler(SerialPort &serialPort, ModbusRtu &rtu, const ProductConfig &config, TrendChart &trendChart,
            const SamplerWidgets &widgets, MessageLog &messageLog, QString csvDir,
            std::function<bool()> writeBusy, QObject *parent);

    bool isRunning() const;
    // A batch write waits for the poll in flight.
    bool isWriteWaitingForPoll() const { return writeWaitingForPoll; }
    // Stopped for a batch write and to go on after it.
    bool isPausedForWrite() const { return samplingPausedForWrite; }
    // While sampling runs, frames are traced only when the user asked for them.
    bool frameTraceMuted() const;

    void onStartButtonClicked();
    void startSampling();
    void stopSampling();

    // The hand-over with the batch write, called in this order.
    void pauseSamplingForWrite();
    // The start button's text for the current state: start, stop, or writing.
    void showStartButtonState();
    void waitForLastPollThenWrite();
    void startPendingWrite();
    void resumeSamplingAfterWrite();

    void stopCsvRecording();
    // The link is lost: the live value shows its last reading greyed until a new one.
    void markLiveValueStale();

signals:
    // The way is clear: no poll outstanding, the curve's master emptied. The
    // batch write starts its first step now.
    void readyForBatchWrite();

private:
    void onPollTick();
    void onPollTimeout();
    void onDistanceRead(quint16 startReg, const QList<quint16> &values);
    void onFrameReceived(const QByteArray &frame);
    void onIntervalChanged(int interval);
    void showLiveValue(const FieldSpec &field, quint32 raw);
    void startTimers();
    void startCsvRecording();
    void appendCsvRow(const QString &timeText, quint32 raw);
    void reportError(const QString &message);

    SerialPort &port;
    ModbusRtu &curveRtu;
    const ProductConfig &product;
    TrendChart &chart;
    SamplerWidgets ui;
    MessageLog &log;
    QString logsDir;
    std::function<bool()> batchWriteBusy;

    QTimer *pollTimer;
    QTimer *pollTimeoutTimer;
    QTimer *writeStartGuardTimer;
    bool pollInFlight = false;
    bool pollTimeoutReported = false;
    bool samplingPausedForWrite = false;
    bool writeWaitingForPoll = false;
    qint64 lastValueLogMs = 0;
    CsvRecorder csv;
};
