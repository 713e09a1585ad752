# What both install checks share, sourced by them: a temporary folder removed at the end
# ($scratch), and fail, which records a failed check and goes on with the next one.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
