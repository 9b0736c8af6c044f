# LibreOffice's conversions for the shell checks that use it as a witness.
# Source this file, then:
#   soffice_convert FORMAT OUTDIR PROFILE FILE...
# converts with a profile of the caller's own (PROFILE, a folder) and
# returns soffice's status, or 124 when it did not finish. The limit is a
# guard against an office that hangs, not a measure of speed: it is
# SOFFICE_SECONDS (300) on an idle machine and grows with the load per core,
# since a first conversion lays out a whole profile and, on a shared busy
# machine, that alone takes minutes.
SOFFICE_SECONDS=${SOFFICE_SECONDS:-300}

soffice_patience() {
  local cores load
  cores=$(nproc 2>/dev/null || echo 1)
  load=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo 0)
  awk -v s="$SOFFICE_SECONDS" -v l="$load" -v c="$cores" \
    'BEGIN { f = l / c; if (f < 1) f = 1; printf "%d\n", s * f }'
}

soffice_convert() {
  local format=$1 outdir=$2 profile=$3
  shift 3
  timeout "$(soffice_patience)" soffice -env:UserInstallation=file://"$profile" --headless \
    --convert-to "$format" --outdir "$outdir" "$@" >/dev/null 2>&1
}
