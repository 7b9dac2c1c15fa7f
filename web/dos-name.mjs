// The names drive C: takes: one DOS name each.

// Why a name is not one of drive C:'s (one DOS name: up to eight characters,
// a dot and up to three more, of those DOS allows in names), or '' if it is.
const dosChars = /^[A-Za-z0-9!#$%&'()\-@^_`{}~ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜáíóúñÑß]+$/;
export function dosNameProblem(name) {
  if (typeof name !== 'string' || name === '') return 'an empty name';
  if (name === '.' || name === '..') return 'a folder\'s name';
  if (/[\/\\]/.test(name)) return 'a name with a folder in it';
  const m = /^([^.]*)(?:\.([^.]*))?$/.exec(name);
  if (!m) return 'more than one dot';
  const [, base, ext] = m;
  if (!base || base.length > 8 || (ext !== undefined && (ext.length === 0 || ext.length > 3)))
    return 'not a DOS name of up to 8 characters, a dot and up to 3';
  if (!dosChars.test(base) || (ext && !dosChars.test(ext))) return 'a character DOS names do not have';
  if (/^(CON|PRN|AUX|NUL|COM[1-4]|LPT[1-3])$/i.test(base)) return 'the name of a DOS device';
  return '';
}
