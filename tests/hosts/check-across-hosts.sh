#!/usr/bin/env bash
# check-across-hosts.sh path/to/detagger-cli path/to/README.md - README's
# recipes for more than one machine, run as they are written there, on two
# hosts made here: network namespaces on a private subnet of their own (no
# route out of it), each with an sshd that lets in one user made for the run
# with a key, its own home folder (what the hosts do not share), its own
# /run and /tmp, and detagger-cli installed in /usr/local/bin, on the PATH
# that ssh gives; sshd keeps its own limits, which README's -j heeds. The
# client is a namespace on the same subnet. On a tree with odd names (a
# blank, non-ASCII letters, a leading "-", a line feed, a linked page) every
# text must be the local -r -d run's byte for byte: through the shared
# folder, through GNU parallel's transfers, through the copied tree and from
# the standard-input stage; and again with one host killed while it holds a
# job, when every page must still come back. Everything made (sshd,
# namespaces, the user, the files) goes in the exit trap, by the PIDs and
# names made here, and what is still there after it fails the run, named.
# Needs the superuser and network namespaces; says why on one line and
# succeeds where it cannot run. Every wait has a limit and says what it
# waited for.
set -euo pipefail
cli=$(realpath "$1")
readme=$(realpath "$2")
began=$EPOCHREALTIME
skip() { echo "across hosts: skipped: $*"; exit 0; }
failures=0
fail() { echo "FAIL: across hosts: $*"; failures=$((failures + 1)); }
note() { echo "across hosts: $*"; }
since() { awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.1f", to - from }'; }

[ "$(id -u)" -eq 0 ] || skip "needs the superuser, to make network namespaces, an sshd and a user"
missing=()
for tool in ip unshare useradd userdel ssh ssh-keygen /usr/sbin/sshd parallel rsync find timeout; do
  command -v "$tool" > /dev/null 2>&1 || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] || skip "missing ${missing[*]} (bash scripts/install-deps.sh hosts)"

# Names of this run: the namespaces, the user, the subnet's addresses.
run=dth$$
user=$run
client_ns=$run-client
host_count=2
subnet=10.213.30
client_ip=$subnet.1
top=""
made=no
# stop_namespace NS: every process in network namespace NS killed, again
# until none is left, since one may start another while they are being
# killed; false after 10 s, naming those left.
stop_namespace() {
  local pids deadline=$((SECONDS + 10))
  while pids=$(ip netns pids "$1" 2> /dev/null) && [ -n "$pids" ]; do
    if [ $SECONDS -ge $deadline ]; then
      echo "across hosts: waited 10s for the processes in $1 to end; left: $(ps -o pid=,comm= -p "${pids//$'\n'/,}" | tr '\n' ' ')"
      return 1
    fi
    # shellcheck disable=SC2086 # one PID a word
    kill -9 $pids 2> /dev/null || true
    sleep 0.05
  done
}
# Removes what the run made, then looks for each thing again: one left
# behind fails the run, named.
cleanup() {
  local status=$? n ns remains=()
  [ "$made" = yes ] || exit "$status"
  for n in $(seq 1 $host_count); do stop_namespace "$run-h$n" || remains+=("processes in $run-h$n"); done
  stop_namespace "$client_ns" || remains+=("processes in $client_ns")
  for n in $(seq 1 $host_count); do ip netns del "$run-h$n" 2> /dev/null || true; done
  ip netns del "$client_ns" 2> /dev/null || true
  if id "$user" > /dev/null 2>&1; then userdel "$user" || true; fi
  # DETAGGER_HOSTS_LOGS=FOLDER keeps the logs there, for a failure.
  [ -z "${DETAGGER_HOSTS_LOGS:-}" ] || [ -z "$top" ] || cp -r "$top/log/." "$DETAGGER_HOSTS_LOGS/" || true
  [ -z "$top" ] || rm -rf "$top" || true
  for ns in $(ip netns list | cut -d' ' -f1); do
    case $ns in "$run"-*) remains+=("the namespace $ns") ;; esac
  done
  ! id "$user" > /dev/null 2>&1 || remains+=("the user $user")
  ! getent group "$user" > /dev/null || remains+=("the group $user")
  [ -z "$top" ] || [ ! -e "$top" ] || remains+=("$top")
  if [ ${#remains[@]} -gt 0 ]; then
    printf -v n '%s, ' "${remains[@]}"
    echo "FAIL: across hosts: left behind: ${n%, }"
    exit 1
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# wait_for WHAT SECONDS COMMAND...: COMMAND until it succeeds, at most
# SECONDS; false with a message naming WHAT when it never does.
wait_for() {
  local what=$1 seconds=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" > /dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ]; then
      fail "waited ${seconds}s for $what"
      return 1
    fi
    sleep 0.1
  done
}

ip netns add "$client_ns" 2> /dev/null || skip "network namespaces cannot be made here (ip netns add failed)"
made=yes

# Outside the caller's TMPDIR, which may be private: the hosts' user reads
# the shared tree and writes its texts.
top=$(mktemp -d /var/tmp/detagger-hosts.XXXXXX)
chmod 755 "$top"
mkdir -m 755 "$top/home" "$top/bin" "$top/dying-bin" "$top/keys" "$top/shared"
mkdir -m 700 "$top/client" "$top/client/tmp" "$top/client/bin"
mkdir -m 777 "$top/log"
useradd --no-create-home --home-dir "$top/home" --shell /bin/sh --user-group "$user"
usermod -p '*' "$user"  # no password, yet not locked: sshd lets locked accounts in by no key
chown "$user:" "$top/shared"

# detagger-cli as installed on the hosts; a dying host's stands in for a
# host that goes down while it converts: it says that the job reached it,
# then waits (at most a minute) to be killed, and never converts.
cp "$cli" "$top/bin/detagger-cli"
cat > "$top/dying-bin/detagger-cli" << EOF
#!/bin/sh
: > "$top/log/job-reached-dying-host"
i=0
while [ \$i -lt 600 ]; do sleep 0.1; i=\$((i + 1)); done
exit 1
EOF
chmod 755 "$top/bin/detagger-cli" "$top/dying-bin/detagger-cli"

# Keys: one for the client, one per host, and the client's known hosts.
ssh-keygen -q -t ed25519 -N '' -C "$run" -f "$top/client/id"
ssh_config=$top/client/ssh_config
: > "$top/client/known_hosts"
: > "$ssh_config"
for n in $(seq 1 $host_count); do
  ssh-keygen -q -t ed25519 -N '' -C "$run-h$n" -f "$top/keys/host$n"
  mkdir -m 700 "$top/h$n" "$top/h$n/.ssh"
  cp "$top/client/id.pub" "$top/h$n/.ssh/authorized_keys"
  chown -R "$user:" "$top/h$n"
  echo "host$n,$subnet.1$n $(cut -d' ' -f1,2 "$top/keys/host$n.pub")" >> "$top/client/known_hosts"
  printf 'Host host%s\n  HostName %s\n' "$n" "$subnet.1$n" >> "$ssh_config"
  cat > "$top/keys/sshd$n.conf" << EOF
ListenAddress $subnet.1$n
HostKey $top/keys/host$n
PidFile none
AllowUsers $user
PermitRootLogin no
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
X11Forwarding no
AllowTcpForwarding no
PrintMotd no
EOF
done
cat >> "$ssh_config" << EOF
Host *
  User $user
  IdentityFile $top/client/id
  IdentitiesOnly yes
  UserKnownHostsFile $top/client/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
EOF
# Every ssh the recipes start, parallel's and rsync's included, reads this
# configuration, where host1 to host3 are these hosts.
cat > "$top/client/bin/ssh" << EOF
#!/bin/sh
exec $(command -v ssh) -F "$ssh_config" "\$@"
EOF
chmod 755 "$top/client/bin/ssh"

# The subnet: a bridge in the client's namespace, a link from it to each
# host; no namespace has a route beyond the subnet.
ip -n "$client_ns" link set lo up
ip -n "$client_ns" link add bridge type bridge
ip -n "$client_ns" addr add "$client_ip/24" dev bridge
ip -n "$client_ns" link set bridge up
for n in $(seq 1 $host_count); do
  ip netns add "$run-h$n"
  ip -n "$run-h$n" link set lo up
  ip -n "$client_ns" link add "host$n" type veth peer name eth0 netns "$run-h$n"
  ip -n "$client_ns" link set "host$n" master bridge up
  ip -n "$run-h$n" addr add "$subnet.1$n/24" dev eth0
  ip -n "$run-h$n" link set eth0 up
done
for ns in "$client_ns" "$run-h1"; do
  [ -z "$(ip -n "$ns" route show default)" ] || fail "$ns has a route beyond the subnet"
done

in_client() { ip netns exec "$client_ns" "$@"; }
listening() { in_client timeout 2 bash -c "exec 3<> /dev/tcp/$1/22"; }

# start_host N BIN: host N's sshd, in a mount namespace of its own where
# the user's home is the host's own, /usr/local/bin holds BIN's
# detagger-cli, and /run (with the /run/sshd that sshd wants) and /tmp are
# the host's own and go with it: nothing of them is made or left on this
# machine, and another run's end cannot take them away.
start_host() {
  local n=$1 bin=$2
  ip netns exec "$run-h$n" unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o mode=755 run /run && mkdir -m 755 /run/sshd && mount -t tmpfs -o mode=1777 tmp /tmp &&
     mount --bind "$1" "$2" && mount --bind "$3" /usr/local/bin && exec "$4" -D -e -f "$5"' \
    sh "$top/h$n" "$top/home" "$bin" /usr/sbin/sshd "$top/keys/sshd$n.conf" >> "$top/log/sshd$n" 2>&1 &
  local sshd=$!
  disown  # stop_namespace ends it, with all the host's processes
  wait_for "host$n's sshd to listen or end" 60 listening_or_ended "$subnet.1$n" "$sshd" || return 0
  kill -0 "$sshd" 2> /dev/null || fail "host$n's sshd ended as it started: $(tail -3 "$top/log/sshd$n")"
}
listening_or_ended() { listening "$1" || ! kill -0 "$2" 2> /dev/null; }

# kill_host N: every process of host N, as a power cut would end them.
# Again until none is left: while they are being killed, sshd may start one
# for a connection, and that one would go on converting (for a dying host,
# hold its job a minute) as if the host had never gone down.
kill_host() {
  stop_namespace "$run-h$1" || fail "host$1 kept running after it was killed"
}

# recipe NAME: the commands of the block README marks "<!-- across hosts:
# NAME -->".
recipe() {
  local text
  text=$(awk -v mark="<!-- across hosts: $1 -->" '
    $0 == mark { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }
  ' "$readme")
  [ -n "$text" ] || { fail "README has no recipe marked '$1'"; return 1; }
  printf '%s\n' "$text"
}

# run_recipe NAME FOLDER LOG: the recipe in FOLDER on the client as root,
# with parallel's job log in LOG; at most two minutes (or
# DETAGGER_HOSTS_LIMIT seconds, for a measurement).
run_recipe() {
  local commands
  commands=$(recipe "$1") || return 1
  (cd "$2" && in_client env HOME="$top/client" TMPDIR="$top/client/tmp" PATH="$top/client/bin:$PATH" \
    PARALLEL="--joblog $3" timeout "${DETAGGER_HOSTS_LIMIT:-120}" bash -e -c "$commands")
}

# The trees: one large enough to give every host several chunks of the
# shared folder's recipe, and a small one for the recipes that take a page
# at a time. Both hold the odd names.
cafe=caf$'\xc3\xa9'
deja=d$'\xc3\xa9'j$'\xc3\xa0'
odd_pages() {
  mkdir -p "$1/sp ace" "$1/$deja" "$1/sub"
  printf '<p>caf&eacute; <a href="menu.htm">Menu</a></p>' > "$1/sp ace/$cafe au lait.htm"
  printf '<b>d&eacute;j&agrave;</b>\r\n' > "$1/$deja/"$'\xce\xb1\xce\xb2\xce\xb3'.htm
  printf 'dash &amp; more' > "$1/-dash.htm"
  printf 'two\nlines' > "$1/sub/two"$'\n'"lines.htm"
  printf '<i>target</i>' > "$1/sub/target.htm"
  ln -s sub/target.htm "$1/linked.htm"
}
big=$top/shared/big
small=$top/shared/small
mkdir -p "$big/site" "$small/site"
odd_pages "$big/site"
odd_pages "$small/site"
# DETAGGER_HOSTS_PAGES=N gives the large tree N more pages, to measure
# with (and the small one too with DETAGGER_HOSTS_PAGES_SMALL=N).
for i in $(seq 1 "${DETAGGER_HOSTS_PAGES:-1200}"); do
  d=$big/site/part$((i % 7))
  [ -d "$d" ] || mkdir "$d"
  printf '<h1>Page %d</h1><p>text &amp; <a href="p%d.htm">next</a></p>\n' "$i" "$((i + 1))" > "$d/p$i.htm"
done
for i in $(seq 1 "${DETAGGER_HOSTS_PAGES_SMALL:-14}"); do
  printf '<p>small %d</p>' "$i" > "$small/site/s$i.htm"
done
chown -R "$user:" "$top/shared"

# The local batch, which every recipe's texts must equal.
started=$EPOCHREALTIME
"$cli" -r -d "$top/local-big" "$big/site"
note "local batch: $(since "$started")s for the large tree"
"$cli" -r -d "$top/local-small" "$small/site"
pages_big=$(find "$top/local-big" -type f -printf . | wc -c)
pages_small=$(find "$top/local-small" -type f -printf . | wc -c)
note "$pages_big pages in the large tree, $pages_small in the small one"

# same_texts WHAT LOCAL FOLDER SUFFIX: each text of the local run has its
# twin below FOLDER (NAME.txt there, or NAME.htm's text beside it as
# NAME.txt with SUFFIX empty), byte for byte, and no text is extra.
same_texts() {
  local what=$1 local=$2 folder=$3 text count=0 differ=0
  while IFS= read -r -d '' text; do
    count=$((count + 1))
    cmp -s "$local/$text" "$folder/$text" || { differ=$((differ + 1)); [ $differ -gt 3 ] || fail "$what: $text differs or is missing"; }
  done < <(cd "$local" && find . -type f -print0)
  [ "$differ" -eq 0 ] || fail "$what: $differ of $count texts differ or are missing"
  local extra
  extra=$(cd "$folder" && find . -name '*.txt' -printf . | wc -c)
  [ "$extra" -eq "$count" ] || fail "$what: $extra texts where the local run wrote $count"
  [ "$differ" -ne 0 ] || [ "$extra" -ne "$count" ] || note "$what: all $count texts as the local batch wrote them"
}

# healthy NAME FOLDER PAGES LABEL: the recipe NAME in FOLDER, every host
# sound; its output and job log in the log as NAME.out and NAME.joblog.
# Then jobs must have run on both hosts.
healthy() {
  local started=$EPOCHREALTIME hosts
  if run_recipe "$1" "$2" "$top/log/$1.joblog" > "$top/log/$1.out" 2>&1; then
    note "$4: $(since "$started")s for $3 pages on two hosts"
  else
    fail "$4: the recipe failed: $(tail -5 "$top/log/$1.out")"
  fi
  hosts=$(awk -F'\t' 'NR > 1 { print $2 }' "$top/log/$1.joblog" | sort -u | tr '\n' ' ')
  [ "$hosts" = "host1 host2 " ] || fail "$4: jobs ran on '$hosts', not on both hosts"
}

# dying NAME FOLDER N WHAT LABEL: the recipe NAME in FOLDER with host N's
# detagger-cli one that never converts, and host N killed as soon as WHAT
# reaches it; its output in the log as NAME-dying.out; the recipe's status.
dying() {
  local name=$1 n=$3 what=$4 label=$5 started=$EPOCHREALTIME pid status=0
  kill_host "$n"
  start_host "$n" "$top/dying-bin"
  rm -f "$top/log/job-reached-dying-host"
  run_recipe "$name" "$2" "$top/log/$name-dying.joblog" > "$top/log/$name-dying.out" 2>&1 &
  pid=$!
  if wait_for "$what to reach host$n" 60 test -e "$top/log/job-reached-dying-host"; then
    kill_host "$n"
    note "$label: host$n killed while it held $what"
  fi
  wait "$pid" || status=$?
  note "$label, host$n killed: $(since "$started")s"
  return "$status"
}

# kept_on N WHAT: what the recipes left in host N's home beyond ssh's and
# parallel's own folders (WHAT: -type f for files, ! -name . for anything).
kept_on() {
  local kept
  # shellcheck disable=SC2086 # the find expression, a word each
  kept=$(cd "$top/h$1" && find . -path ./.ssh -prune -o -path ./.parallel -prune -o $2 -print)
  [ -z "$kept" ] || head -3 <<< "$kept"
}

for n in $(seq 1 $host_count); do start_host "$n" "$top/bin"; done

# 1. A shared folder, two healthy hosts: each host converts chunks.
healthy shared "$big" "$pages_big" "shared folder"
same_texts "shared folder" "$top/local-big" "$big/text"

# 2. The same with host2 dying while it holds a chunk: the chunk comes back
# from host1, and no page is lost.
rm -rf "$big/text"
dying shared "$big" 2 "a chunk" "shared folder" ||
  fail "shared folder, host2 killed: the recipe failed: $(tail -5 "$top/log/shared-dying.out")"
same_texts "shared folder, host2 killed" "$top/local-big" "$big/text"

# 3. No shared folder: parallel copies each page to a host and its text
# back, from both hosts; no page nor text left on them.
start_host 2 "$top/bin"
texts_beside() {  # the texts the transfer recipe wrote beside the pages, as a tree
  rm -rf "$2" && mkdir "$2"
  (cd "$1" && find . -name '*.txt' -print0 | rsync -a --from0 --files-from=- . "$2/")
}
healthy transfer "$small" "$pages_small" transfers
texts_beside "$small/site" "$top/transferred"
same_texts "transfers" "$top/local-small" "$top/transferred"
for n in 1 2; do
  left=$(kept_on "$n" "-type f")
  [ -z "$left" ] || fail "transfers: host$n kept $left"
done

# 4. The same with host2 dying while it holds a page.
find "$small/site" -name '*.txt' -delete
dying transfer "$small" 2 "a page" transfers ||
  fail "transfers, host2 killed: the recipe failed: $(tail -5 "$top/log/transfer-dying.out")"
texts_beside "$small/site" "$top/transferred"
same_texts "transfers, host2 killed" "$top/local-small" "$top/transferred"

# 5. No shared folder, many pages: the tree copied to each host once, the
# chunks converted there, the texts copied back; nothing left on the hosts.
rm -rf "$big/text"
start_host 2 "$top/bin"
healthy copy "$big" "$pages_big" "copied tree"
same_texts "copied tree" "$top/local-big" "$big/text"
for n in 1 2; do
  left=$(kept_on "$n" "! -name .")
  [ -z "$left" ] || fail "copied tree: host$n kept $left"
done

# 6. The same with host2 dying while it holds a chunk: the chunk comes back
# from host1, its texts with the others', and no page is lost.
rm -rf "$big/text"
dying copy "$big" 2 "a chunk" "copied tree" ||
  fail "copied tree, host2 killed: the recipe failed: $(tail -5 "$top/log/copy-dying.out")"
same_texts "copied tree, host2 killed" "$top/local-big" "$big/text"

# 7. The standard-input stage: the text as the single-file form writes it;
# with the host killed during the run, no text at all.
stage=$top/shared/stage
mkdir -p "$stage"
cp "$small/site/sp ace/$cafe au lait.htm" "$stage/p.htm"
"$cli" "$stage/p.htm" "$top/local-p.txt"
if run_recipe stage "$stage" /dev/null > "$top/log/stage.out" 2>&1 && cmp -s "$stage/p.txt" "$top/local-p.txt"; then
  note "standard-input stage: the text as the single-file form writes it"
else
  fail "standard-input stage: $(tail -3 "$top/log/stage.out")"
fi
rm -f "$stage/p.txt" "$stage/p.txt.part"
status=0
dying stage "$stage" 1 "the page" "standard-input stage" || status=$?
[ "$status" -ne 0 ] && [ ! -e "$stage/p.txt" ] && note "standard-input stage, host1 killed: status $status, no text" ||
  fail "standard-input stage, host1 killed: status $status, p.txt $(ls -l "$stage/p.txt" 2>&1)"

[ "$failures" -eq 0 ] && echo "across hosts: all cases passed in $(since "$began")s"
[ "$failures" -eq 0 ]
