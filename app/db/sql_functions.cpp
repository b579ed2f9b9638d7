// sql_functions
