// The agent's word that it did not take a command ("QUEUEFULL": it was busy
// and its queue was full; "SUPERSEDED": a newer live or idle request replaced
// it before it ran), told to the user in a short notice that blocks nothing.
#pragma once

#include <QString>
#include <QVariantMap>

class QWidget;

// The notice's text for such a status packet, empty for any other packet.
QString command_notice_text(const QVariantMap& packet);

// Logs the notice and shows it over `window` for a few seconds (a newer one
// takes its place), except for an idle request replaced by a newer request;
// true when the packet was such a status, which is then no reply to route by
// its CMD.
bool tell_command_not_taken(QWidget* window, const QVariantMap& packet);
