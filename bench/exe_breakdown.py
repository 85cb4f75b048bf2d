# Where the bytes of an executable come from: sums the sections of every input file (object or
# archive member) in a GNU ld map file. Usage: exe_breakdown.py <map file> [rows]
import re,collections,sys
sizes=collections.Counter()
lines=open(sys.argv[1]).read().split('\n')
start=False
for i,l in enumerate(lines):
    if l.startswith('Linker script and memory map'): start=True
    if not start: continue
    m=re.match(r'^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$', l)
    if m: sec,size,f=m.group(1),int(m.group(3),16),m.group(4)
    else:
        m2=re.match(r'^ (\.\S+)$', l)
        if not (m2 and i+1<len(lines)): continue
        m=re.match(r'^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$', lines[i+1])
        if not m: continue
        sec,size,f=m2.group(1),int(m.group(2),16),m.group(3)
    if sec.startswith('.debug') or size==0: continue
    sizes[re.sub(r'^.*/','',f)]+=size
print('total',sum(sizes.values()))
for f,s in sizes.most_common(int(sys.argv[2]) if len(sys.argv)>2 else 25): print(f'{s:8d} {f}')
