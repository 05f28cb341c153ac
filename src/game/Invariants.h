#pragma once
// Checks of the board's bookkeeping that must hold at every frame boundary.
// Each check has a name; FirstBrokenInvariant returns the first that fails.
//
//   passengers_match_free_seats  for every colour, the passengers still
//       waiting (in `playersInScene`: not yet started to board) equal the free
//       seats of that colour, a free seat being one not yet handed out
//       (SeatCount − playersInSeat) on a vehicle whose seats got passengers at
//       level start. A passenger walking to its seat has left the queue and
//       holds its seat, so boarding walks keep the balance.
//   passenger_in_one_place       every passenger the queue made is either
//       waiting exactly once or has started to board, never both or neither.
//   queue_lists_agree            once the queue is laid out, `playersInScene`
//       is the visible queue followed by the hidden one, in order; before,
//       both of those are empty.
//   visible_queue_at_most_24     the visible queue holds at most 24.
//   slot_reserved_twice          no slot is held by two vehicles (a vehicle
//       holds its slot from the drive that reserved it until it bounces or
//       backs out of the slot).
//   slot_occupancy_matches_holder  a slot reads as occupied exactly while a
//       vehicle holds it.
//   vehicle_parked_twice         `parkedVehicles` names no vehicle twice and
//       no two parked vehicles share a slot.
//   time_stopped_only_during_rewarded_ad  game time stands still (time
//       scale 0) only while the ad orchestrator has a rewarded video open
//       or the player has paused (checked once an orchestrator is registered).
//   pause_holds_game_time        while the player's pause panel is open, game
//       time stands still (time scale 0), whatever an ad does meanwhile.
#include <optional>
#include <string>

namespace clearlot {

class Engine;

std::optional<std::string> FirstBrokenInvariant(const Engine& engine);

}  // namespace clearlot
