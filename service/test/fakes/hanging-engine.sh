#!/bin/sh
# A UCI engine that starts normally but never finishes a search.
while read -r line; do
  case "$line" in
    uci) echo "id name hanging"; echo uciok ;;
    isready) echo readyok ;;
    quit) exit 0 ;;
  esac
done
