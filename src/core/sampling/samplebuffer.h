#pragma once

#include <QObject>
#include <QString>
#include <QVector>

// One accepted answer of the poll loop: when it came, the raw register value,
// the plotted value and its text as shown, the sensor that gave it and its
// number among that sensor's samples in the run (from 1).
struct Sample
{
    qint64 timeMs = 0;
    quint32 raw = 0;
    double value = 0;
    QString text;
    int slave = 0;
    qint64 seq = 0;
    // The poll round of the run it was taken in, counted from 1: one sample of
    // each sensor at most; 0 when not taken by the poll loop.
    qint64 round = 0;
};

// The samples of the poll loop on their way to their readers (the live value,
// the chart, the CSV recorder, the command line's output): a ring of fixed
// capacity, so a reader that does not keep up costs no memory. Each reader
// keeps its own place and takes what is new since its last take; samples that
// the ring has overwritten meanwhile are counted as lost for that reader.
class SampleBuffer : public QObject
{
    Q_OBJECT
public:
    // Well over the chart's 900 points.
    static constexpr int defaultCapacity = 4096;

    // A reader's place in the buffer: the number of the next sample it takes.
    class Reader
    {
        friend class SampleBuffer;
        qint64 next = 0;
    };

    struct Taken
    {
        QVector<Sample> samples;
        // Samples added since the last take that the ring no longer held.
        qint64 lost = 0;
    };

    explicit SampleBuffer(int capacity = defaultCapacity, QObject *parent = nullptr);

    int capacity() const { return ringCapacity; }

    // A reader that takes only the samples added from now on.
    Reader newReader() const;
    // Everything added since the reader's last take that the ring still holds, oldest first.
    Taken takeNew(Reader &reader) const;

    void append(const Sample &sample);

signals:
    // One or more samples were added.
    void samplesArrived();

private:
    QVector<Sample> ring;
    int ringCapacity;
    // Samples ever added; sample n sits at n % capacity while the ring holds it.
    qint64 added = 0;
};
