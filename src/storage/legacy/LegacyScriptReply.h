#pragma once

#include "storage/utility/UtilityRunEnd.h"

#include <QString>

// The verdict on a legacy script's answer: the same verdict a run of the
// transfer utility gets, so that its controller adds only what the answer
// means. A reply that broke off or came with a status other than 200 has
// already ended as the connection's failure; an answer that arrived whole
// still fails here when a line of it is an error line.
class LegacyScriptReply {
public:
    LegacyScriptReply() = delete;

    static UtilityRunEnd ofAnswer(const QString &answer);
};
