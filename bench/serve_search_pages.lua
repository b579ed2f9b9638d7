-- wrk: the pages of one search's results in turn, each thread its own share, so that (almost)
-- every request is a page not asked for before: a search's cost without the result cache.
local threads = 0
function setup(thread)
    thread:set("first", threads)
    threads = threads + 1
end

function init(args)
    step = tonumber(args[1]) or 4
    pages = tonumber(args[2]) or 2500
    n = first
end

function request()
    n = n + step
    local page = n % pages + 1
    return wrk.format("GET", "/?id=-1?page=" .. page ..
        "?phrase=%DA%A9%D8%AA%D8%A7%D8%A8%D8%AE%D8%A7%D9%86%D9%87?scope=-1")
end
