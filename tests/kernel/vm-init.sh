#!/bin/sh
# First stage of the kernel tier's VM (busybox): mounts this machine's root
# read-only over 9p with a tmpfs overlay on top, and the tier's writable share,
# then hands over to the second stage inside that root.
/bin/busybox --install -s /bin
export PATH=/bin
mkdir -p /proc /sys /dev /host /rw /newroot
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in $(cat /modules.list); do
  insmod "/$m" || echo "vm-init: insmod $m failed"
done
opts=trans=virtio,version=9p2000.L,msize=262144
mount -t 9p -o "$opts,ro,cache=loose" hostroot /host || { echo "vm-init: no host root"; poweroff -f; }
mount -t tmpfs -o size=1200m,mode=0755 tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay overlay -o lowerdir=/host,upperdir=/rw/upper,workdir=/rw/work /newroot ||
  { echo "vm-init: no overlay"; poweroff -f; }
mkdir -p /newroot/kernel-tier
mount -t 9p -o "$opts" tier /newroot/kernel-tier || { echo "vm-init: no tier share"; poweroff -f; }
umount /proc /sys
mount --move /dev /newroot/dev
exec switch_root /newroot /bin/sh /kernel-tier/start.sh
