#pragma once

// Who a message is from. A message's history entry stores it as the number
// in its "type" (ChatData's MSG_ types are these values), and its bubble is
// laid out by it, so the three never need translating into one another.
enum class SpeakerKind : int { SYSTEM = 0, PLAYER = 1, CHARACTER = 2 };
