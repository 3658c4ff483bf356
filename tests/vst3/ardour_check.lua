-- A manual check, not run by ctest: Ardour 7 (Debian's `ardour`) scans, loads and runs the
-- VST 3 bundle headless, through its Lua session tool and its Dummy audio backend.
--
--   mkdir -p /tmp/ostrel-ardour/config/ardour7
--   printf '<Ardour><Config><Option name="hide-dummy-backend" value="0"/></Config></Ardour>\n' \
--     > /tmp/ostrel-ardour/config/ardour7/config
--   XDG_CONFIG_HOME=/tmp/ostrel-ardour/config VST3_PATH=$PWD/build/linux/plugins/vst3 \
--     ardour7-lua tests/vst3/ardour_check.lua
--
-- It makes a session in /tmp/ostrel-ardour/session (which must not exist yet), puts Ostrel on
-- a stereo track fed with the backend's -18 dBFS sine, prints what Ardour shows of it and the
-- track's level under a few settings, bypassed through the plug-in's own bypass parameter
-- (which Ardour drives), then saves, reloads, reads the values back and measures again.
-- Ardour finds VST 3 plug-ins through the cache its scanner writes; make it first:
--   LD_LIBRARY_PATH=/usr/lib/ardour7 XDG_CACHE_HOME=/tmp/ostrel-ardour/cache \
--     /usr/lib/ardour7/ardour-vst3-scanner build/linux/plugins/vst3/Ostrel.vst3
-- and give the session tool the same XDG_CACHE_HOME.

local dir, name = "/tmp/ostrel-ardour/session", "ostrel"
local uri = "BB717C37122BAD9DE87D03526F5A60EC"  -- the class id, as Ardour names VST 3 plug-ins

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no Dummy backend: see the config file above")
backend:set_device_name("Sine Wave")
backend:set_sample_rate(48000)
assert(AudioEngine:start(false) == 0 and AudioEngine:running(), "the engine did not start")

local session = create_session(dir, name, 48000)
assert(session, "could not create " .. dir)

local listed = false
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.unique_id == uri then
    listed = true
    print(string.format("listed: %s, %s, category %s, by %s", p.name, p.unique_id, p.category, p.creator))
  end
end
assert(listed, "Ardour's plug-in list has no " .. uri)

local track = session:new_audio_track(2, 2, nil, 1, "crushed", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
local proc = ARDOUR.LuaAPI.new_plugin(session, uri, ARDOUR.PluginType.VST3, "")
assert(not proc:isnil(), "Ardour could not instantiate it")
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "could not add it to the track")
local insert = proc:to_insert()
local plugin = insert:plugin(0)
print(string.format("loaded: %s (%s) by %s", plugin:name(), plugin:unique_id(), plugin:maker()))

local control = 0
for i = 0, plugin:parameter_count() - 1 do
  if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
    local _, pd = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
    print(string.format("  control %d (port %d) %-8s %g to %g, default %.9g, now %.9g", control, i,
                        plugin:parameter_label(i), pd[2].lower, pd[2].upper, pd[2].normal,
                        ARDOUR.LuaAPI.get_processor_param(proc, control)))
    control = control + 1
  end
end

track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
local function level(what)
  track:peak_meter():reset_max()
  ARDOUR.LuaAPI.usleep(1000000)
  print(string.format("  %-30s peak L %7.2f dBFS, R %7.2f dBFS", what,
                      track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak),
                      track:peak_meter():meter_level(1, ARDOUR.MeterType.MeterPeak)))
end
ARDOUR.LuaAPI.usleep(1000000)
level("defaults")
ARDOUR.LuaAPI.set_processor_param(proc, 3, 0.5)
level("Output 0.5")
ARDOUR.LuaAPI.set_processor_param(proc, 0, 0.0)
level("Output 0.5, DownRez 0")
insert:enable(false)
level("bypassed by Ardour")
print("  enabled port while bypassed: " .. ARDOUR.LuaAPI.get_processor_param(proc, 4))
insert:enable(true)
level("bypass off")
local ok, stats = insert:get_stats(0, 0, 0, 0)
assert(ok, "Ardour has no timing of the plug-in's run calls")
print(string.format("run calls timed by Ardour: min %d us, max %d us, mean %.1f us", stats[1], stats[2], stats[3]))

-- The change reaches the processor with the next processing call; the saved state is what plays.
ARDOUR.LuaAPI.set_processor_param(proc, 0, 0.25)
level("Output 0.5, DownRez 0.25")
session:save_state("", false, false, false, false, false)
close_session()
local reloaded = load_session(dir, name)
assert(reloaded, "could not reload the session")
local route = reloaded:route_by_name("crushed")
local again = route:nth_plugin(0)
print(string.format("after reload: %s, DownRez %g, Output %g", again:display_name(),
                    ARDOUR.LuaAPI.get_processor_param(again, 0), ARDOUR.LuaAPI.get_processor_param(again, 3)))
track = route:to_track()
ARDOUR.LuaAPI.usleep(1000000)
level("after reload")
close_session()
