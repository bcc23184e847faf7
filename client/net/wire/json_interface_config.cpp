// Reading and writing of the configuration answer.
#include "client/net/wire/json_interface_impl.h"
#include "client/net/wire/records.h"

// Instantiates JsonInterface's ToObject and ToString for the configuration records, because the
// template bodies are visible only to sources that include json_interface_impl.h.
// LUNAVEO_WIRE_ANSWER also covers ServerBean of the type, so ConfigBean and Configs can travel
// inside that envelope.
LUNAVEO_WIRE_RECORD(LifeConfig)
LUNAVEO_WIRE_RECORD(AdUnitCustom)
LUNAVEO_WIRE_RECORD(ConfigRefresh)
LUNAVEO_WIRE_RECORD(CashItem)
LUNAVEO_WIRE_RECORD(RedeemItem)
LUNAVEO_WIRE_RECORD(ChipsLimitBean)
LUNAVEO_WIRE_RECORD(ChipsLimit)
LUNAVEO_WIRE_RECORD(RewardInfo)
LUNAVEO_WIRE_RECORD(SpinConfig)
LUNAVEO_WIRE_RECORD(InviteTaskBean)
LUNAVEO_WIRE_RECORD(InviteConfigBean)
LUNAVEO_WIRE_RECORD(SignConfig)
LUNAVEO_WIRE_RECORD(ChipsBoxConfig)
LUNAVEO_WIRE_RECORD(TaskTargetConfig)
LUNAVEO_WIRE_RECORD(TaskRedeemConfig)
LUNAVEO_WIRE_RECORD(TaskConfig)
LUNAVEO_WIRE_ANSWER(ConfigBean)
LUNAVEO_WIRE_ANSWER(Configs)
