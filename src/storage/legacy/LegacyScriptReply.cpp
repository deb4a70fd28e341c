#include "storage/legacy/LegacyScriptReply.h"

UtilityRunEnd LegacyScriptReply::ofAnswer(const QString &answer)
{
    UtilityRunEnd::Watch watch;
    // The answer is the script's only stream; its last line may lack its end.
    watch.readOutput(answer);
    return watch.judge(UtilityRunEnd::Exit(), QString());
}
