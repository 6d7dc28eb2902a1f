// The site's configuration, which a host edits.
// The hall of fame's address (doc/hall.md): '' for none, and the page works alone; a path
// such as '/' for a hall on this site's own address (make hall-serve), or the address of
// a hall on another origin whose --allow-origin names this site.
export const HALL_ADDRESS = '';
