#!/usr/bin/env bash
# sshd on a loopback port with its own configuration and host keys, for the tunnel tests.
#   sshd.sh start DIR   -> prints `export` lines
#   sshd.sh stop DIR
# A test user logs in with a password or with one of the client keys made here: RSA in PEM and
# in OpenSSH format, ed25519, and ed25519 protected by a passphrase. TCP forwarding is allowed.
# known_hosts files for the tests: one that trusts this server, one holding another key for it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cmd="${1:?usage: sshd.sh start|stop DIR}"
dir="$(realpath -m "${2:?usage: sshd.sh start|stop DIR}")"
user=marovent-ssh-test
state_dir=/var/lib/marovent-tests

case "$cmd" in
  start)
    mkdir -p "$dir" /run/sshd
    cd "$dir"
    port="$("$here/../free-port")"
    passphrase="pp-$(openssl rand -hex 12)"

    # The test user: a password and nothing else (no shell, no home). Its password is made once
    # per machine and kept readable by root only, so that test runs side by side (other work
    # trees) do not change it under each other.
    mkdir -p "$state_dir"
    chmod 700 "$state_dir"
    exec 9>"$state_dir/lock"
    flock 9
    [ -s "$state_dir/ssh-password" ] || (umask 077 && echo "pw-$(openssl rand -hex 12)" >"$state_dir/ssh-password")
    password="$(cat "$state_dir/ssh-password")"
    if ! id "$user" >/dev/null 2>&1; then
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    fi
    echo "$user:$password" | chpasswd
    flock -u 9

    rm -f host_* id_* known_hosts* authorized_keys
    ssh-keygen -q -t ed25519 -N '' -C host -f host_ed25519
    ssh-keygen -q -t rsa -b 3072 -N '' -C host -f host_rsa
    ssh-keygen -q -t ed25519 -N '' -C other -f other_host_ed25519

    ssh-keygen -q -t rsa -b 2048 -m PEM -N '' -C rsa-pem -f id_rsa_pem
    ssh-keygen -q -t rsa -b 2048 -N '' -C rsa-openssh -f id_rsa_openssh
    ssh-keygen -q -t ed25519 -N '' -C ed25519 -f id_ed25519
    ssh-keygen -q -t ed25519 -N "$passphrase" -C ed25519-protected -f id_ed25519_protected
    cat id_rsa_pem.pub id_rsa_openssh.pub id_ed25519.pub id_ed25519_protected.pub >authorized_keys
    chmod 600 id_* authorized_keys

    entry="[127.0.0.1]:$port"
    {
      echo "$entry $(cut -d' ' -f1,2 host_ed25519.pub)"
      echo "$entry $(cut -d' ' -f1,2 host_rsa.pub)"
    } >known_hosts
    echo "$entry $(cut -d' ' -f1,2 other_host_ed25519.pub)" >known_hosts_mismatch

    cat >sshd_config <<CONF
ListenAddress 127.0.0.1:$port
HostKey $dir/host_ed25519
HostKey $dir/host_rsa
PidFile $dir/sshd.pid
# The test user cannot enter DIR, so root hands sshd the keys.
AuthorizedKeysFile none
AuthorizedKeysCommand /usr/bin/cat $dir/authorized_keys
AuthorizedKeysCommandUser root
StrictModes no
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin no
AllowUsers $user
AllowTcpForwarding yes
PermitOpen any
X11Forwarding no
PrintMotd no
MaxStartups 50
LogLevel VERBOSE
CONF
    /usr/sbin/sshd -t -f sshd_config
    /usr/sbin/sshd -f sshd_config -E "$dir/sshd.log"
    for _ in $(seq 100); do
      [ -s sshd.pid ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
      sleep 0.1
    done
    [ -s sshd.pid ] || { cat sshd.log >&2; exit 1; }

    cat <<ENV
export MAROVENT_SSH_HOST=127.0.0.1
export MAROVENT_SSH_PORT=$port
export MAROVENT_SSH_USER=$user
export MAROVENT_SSH_PASSWORD=$password
export MAROVENT_SSH_KEY_RSA_PEM=$dir/id_rsa_pem
export MAROVENT_SSH_KEY_RSA_OPENSSH=$dir/id_rsa_openssh
export MAROVENT_SSH_KEY_ED25519=$dir/id_ed25519
export MAROVENT_SSH_KEY_PROTECTED=$dir/id_ed25519_protected
export MAROVENT_SSH_KEY_PASSPHRASE=$passphrase
export MAROVENT_SSH_KNOWN_HOSTS=$dir/known_hosts
export MAROVENT_SSH_KNOWN_HOSTS_MISMATCH=$dir/known_hosts_mismatch
export MAROVENT_SSH_LOG=$dir/sshd.log
ENV
    ;;
  stop)
    if [ -s "$dir/sshd.pid" ]; then
      kill "$(cat "$dir/sshd.pid")" 2>/dev/null || true
    fi
    ;;
  *)
    echo "usage: sshd.sh start|stop DIR" >&2
    exit 2
    ;;
esac
