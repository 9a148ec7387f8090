#!/bin/sh
# What a user would write instead of tavisel: take the next code of the same 200-code rotation
# from a counter file, stamp the date, put the code in place of every "@" and run the command.
# Usage: peer.sh command-template (in the folder that keeps the counter and the stamps)
set -eu

table=1234512346123471234823456234572345023451345673456034569345624567045679456784567356709567085\
6701567046709867091670926709570981709827098370986098120981309814098179812398124981259812081\
234812358123681239

count=0
if [ -f peer.count ]; then read -r count <peer.count; fi
count=$((count % 200 + 1))
echo "$count" >peer.count

code=$(printf '%s\n' "$table" | cut -c "$count")
echo "$code $(date '+%d/%m/%y %H:%M')" >>peer.stamps

command=$(printf '%s\n' "$*" | sed "s/@/$code/g")
echo "Command is \"$command\""
eval "$command"
