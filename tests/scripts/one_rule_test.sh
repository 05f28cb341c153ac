#!/usr/bin/env bash
# one_rule_test.sh NM BOARD_ARCHIVE LEVELS_ARCHIVE
# The turn rules live once: each is defined only in the board's TurnRules.cpp,
# and both the game manager that applies it and the solver's model call that
# definition (an undefined reference in each object file). A model that
# re-implements a rule drops its reference and fails here.
set -uo pipefail
nm=$1 board=$2 levels=$3
symbols=$(mktemp)
trap 'rm -f "$symbols"' EXIT
"$nm" -C -A "$board" "$levels" >"$symbols" 2>/dev/null || { echo "cannot read the symbols of $board and $levels"; exit 1; }

failed=0
# rule  the game's caller
while read -r rule caller; do
  # GNU nm writes "archive:member:ADDRESS T name", llvm-nm "archive:member: ADDRESS T name".
  defs=$(grep -E ":[[:space:]]*[0-9a-f]+ T clearlot::turn_rules::${rule}\(" "$symbols" |
    sed -E 's/^[^:]*:([^:]*):.*/\1/' | sort -u)
  if [[ "$defs" != "TurnRules.cpp.o" ]]; then
    echo "turn_rules::$rule is defined in [${defs//$'\n'/, }], not once in TurnRules.cpp"
    failed=1
  fi
  for user in "$caller" Solver.cpp.o; do
    if ! grep -qE ":${user}: +U clearlot::turn_rules::${rule}\(" "$symbols"; then
      echo "$user does not call turn_rules::$rule"
      failed=1
    fi
  done
done <<'RULES'
FirstFreeSlot ParkingManager.cpp.o
FirstToBoard PlayerManager.cpp.o
HeadMatchesParked GameManager.cpp.o
LevelLost GameManager.cpp.o
RULES
exit $failed
