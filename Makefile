# Lumacast: `make run` sets up, builds the program and starts it; `make test` sets up, builds
# everything (tests, benchmarks, the automation build) and runs every test.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)

# The one list of what the project needs from Debian.
APT_PACKAGES := build-essential cmake pkg-config git python3 \
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libbrotli-dev nlohmann-json3-dev \
  libxrandr-dev libxtst-dev libglib2.0-dev googletest libgtest-dev libgmock-dev libbenchmark-dev \
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav \
  xserver-xorg-core xserver-xorg-video-dummy xvfb openbox xdotool x11-utils x11-xserver-utils \
  imagemagick ffmpeg webkit2gtk-driver librsvg2-bin icnsutils xdg-user-dirs curl clang-format

.PHONY: deps apt-deps npm-deps build pages host program run test format format-check clean FORCE

deps: apt-deps npm-deps

# Installs only what is missing, so a second run does nothing (one dpkg query for the list).
apt-deps:
	@installed=" $$(dpkg-query -W -f='$${Package}:$${db:Status-Status} ' $(APT_PACKAGES) 2>/dev/null) "; \
	missing=$$(for p in $(APT_PACKAGES); do [[ "$$installed" == *" $$p:installed "* ]] || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  SUDO=$$([ $$(id -u) -eq 0 ] || echo sudo); \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi

npm-deps: node_modules/.package-lock.json

node_modules/.package-lock.json: package.json package-lock.json
	npm ci --no-audit --no-fund
	@touch $@

# Who builds: the pages take the builder's download folder as a default media folder, and the
# file-access scope the builder's home folder. The record changes only when one of them does.
BUILDER := $(BUILD)/builder.txt
$(BUILDER): FORCE
	@mkdir -p $(@D); \
	printf '%s\n' "$$HOME" "$$LUMACAST_DOWNLOADS_DIR" "$$LUMACAST_CLOUD_PICTURES_DIR" \
	  "$$(xdg-user-dir DOWNLOAD 2>/dev/null)" > $@.new; \
	if cmp -s $@.new $@; then rm $@.new; else mv $@.new $@; fi

# The pages are built again only when something they are made from has changed.
PAGE_INPUTS := $(shell find pages -mindepth 1) $(shell find public) index.html output.html vite.config.ts \
  tsconfig.json package.json package-lock.json node_modules/.package-lock.json $(BUILDER)

pages: dist/index.html

dist/index.html: $(PAGE_INPUTS)
	npm run build

# Configured once; after that `cmake --build` configures again by itself when a CMakeLists changes.
$(BUILD)/CMakeCache.txt: $(BUILDER) | dist/index.html
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@touch $@

host: dist/index.html $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

# Only what `make run` starts: the program, with its pages and the tools that embed them.
program: dist/index.html $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target lumacast -- --no-print-directory

build: deps host

# Ends when the program ends. Ctrl+C ends the program, and this then ends quietly: the shell
# traps the interrupt, waits for the program and exits 0, so make reports no failure for an end
# that the operator asked for. Any other end keeps the program's exit code.
run: deps program
	@trap 'exit 0' INT; \
	if [ -n "$$DISPLAY" ] && xdpyinfo >/dev/null 2>&1; then \
	  $(BUILD)/lumacast; \
	else \
	  echo "No display here: starting Lumacast inside a virtual X server with two monitors and openbox."; \
	  python3 tests/e2e/virtual_display.py --run $(BUILD)/lumacast; \
	fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The C++ files as .clang-format lays them out, the pages and their tests as .prettierrc.json does;
# each half names the files it changed.
format: deps
	@tests/format.sh --fix
	@npm run format --silent -- --list-different

# Both halves are checked, and each reports, even when the first finds a fault.
format-check: deps
	@status=0; \
	tests/format.sh || status=1; \
	npm run format:check --silent || status=1; \
	exit $$status

clean:
	rm -rf $(BUILD) dist
