#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

// Subscriber counts of channels as a channels request answered them, by channel id. A channel
// that is not in the map is unknown; one that is in it without a count hides its count.
using ChannelSizes = QHash<QString, std::optional<int64_t>>;
