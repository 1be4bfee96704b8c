#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace tramor::qt {

// The running program listens at a local socket; a later start hands it the
// files it was given (perhaps none) and ends, and the running window comes to
// the front.
class RunningInstance : public QObject {
    Q_OBJECT
  public:
    explicit RunningInstance(const QString& socketPath, QObject* parent = nullptr);

    // Hands the files to the program listening at `socketPath`; false when
    // none answers.
    static bool handOver(const QString& socketPath, const QStringList& files);

  signals:
    void requested(const QStringList& files);

  private:
    void receive(QLocalSocket* socket);

    QLocalServer server_;
};

}  // namespace tramor::qt
