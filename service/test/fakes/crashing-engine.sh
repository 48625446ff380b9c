#!/bin/sh
# A UCI engine that starts normally but dies as soon as it is asked to search.
while read -r line; do
  case "$line" in
    uci) echo "id name crashing"; echo uciok ;;
    isready) echo readyok ;;
    go*) exit 3 ;;
    quit) exit 0 ;;
  esac
done
