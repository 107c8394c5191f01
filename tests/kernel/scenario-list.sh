# The kernel tier's scenarios, in the order one boot runs them. Scenarios of
# one group share an agent; each group starts its own.
ALL_SCENARIOS=(
  relays_retried startup_11bit relay_packet two_ecus dtc_read_clear live_data
  link_down_during_live link_down_idle quiet_bus_cause can0_recreated refused_bitrate
  capability_missing relays_off_on_sigterm
  startup_29bit
  slow_ecu sparse_ecu
  can0_late
)
