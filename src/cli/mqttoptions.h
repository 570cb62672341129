#pragma once

#include "cli/clicommon.h"
#include "core/publish/mqttpublisher.h"

namespace cli {

// The broker from --mqtt mqtt://[USER@]HOST[:PORT]/TOPIC or mqtts://…, the
// password from --mqtt-password-file or LMV_MQTT_PASSWORD (never from the
// command line) and the CA from --mqtt-ca. False with *outcome: a usage error,
// or a failure for a topic no broker takes.
bool mqttSettings(const CommandLine &line, MqttPublisher::Settings *settings, Outcome *outcome);

// Where the samples for a topic wait while its broker is away: the same file
// for every run with that topic, in the per-user data folder.
QString mqttSpoolPath(const QString &topic);

// The texts of the publisher's failures.
QString mqttFailureText(MqttPublisher::Failure failure, const MqttPublisher::Settings &settings,
                        const QString &detail);

} // namespace cli
